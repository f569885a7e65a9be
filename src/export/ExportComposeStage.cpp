/*
 * Composes frames on several threads and gives the pictures back in order. Each thread takes a
 * frame from the queue, waits until its index is inside the window, claims an image, draws without
 * the lock and files the picture in composed_ under its index; next() takes them out by
 * nextIndex_, which moves the window on. The claims, the order and the end of the work are guarded
 * by one mutex, with one condition variable for both sides.
 */
#include "export/ExportComposeStage.h"

#include "export/ExportError.h"
#include "export/ExportFrameCompositor.h"

#include <chrono>

namespace quillorbit {

namespace {

constexpr auto kTargetRecheck = std::chrono::milliseconds(1);

}  // namespace

ExportComposeStage::ExportComposeStage(ExportFrameQueue& input,
                                       const std::vector<ExportFrameCompositor*>& compositors,
                                       QSize size, size_t window)
    : input_(input),
      size_(size),
      window_(std::max<size_t>(window, 1)),
      maxTargets_(window_ + kTargetsHandedOn) {
    // Set before a thread starts, as each one counts itself down when it ends.
    running_ = compositors.size();
    threads_.reserve(compositors.size());
    for (ExportFrameCompositor* c : compositors) {
        threads_.emplace_back([this, c] { run(*c); });
    }
}

ExportComposeStage::~ExportComposeStage() {
    stop();
    for (auto& t : threads_) {
        t.join();
    }
}

void ExportComposeStage::stop() {
    input_.close();
    std::scoped_lock lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

ExportComposeStage::Target* ExportComposeStage::acquire() {
    for (Target& t : targets_) {
        // Both tests are needed: an image being drawn is held only here and so counts as detached,
        // while a finished one is shared with composed_ or its receiver.
        if (!t.drawing && t.image.isDetached()) {
            t.drawing = true;
            return &t;
        }
    }
    if (targets_.size() >= maxTargets_) {
        return nullptr;
    }
    Target& t =
        targets_.emplace_back(Target{QImage(size_, QImage::Format_ARGB32_Premultiplied), true});
    // A null image left in the list would use up one of the maxTargets_ places.
    if (t.image.isNull()) {
        targets_.pop_back();
        throw ExportError::renderingFailed();
    }
    return &t;
}

void ExportComposeStage::run(ExportFrameCompositor& compositor) {
    try {
        for (;;) {
            std::optional<ExportFrameAssembler::Frame> frame = input_.pop();
            if (!frame) {
                break;
            }
            const qint64 index = frame->index;
            Target* target = nullptr;
            {
                std::unique_lock lock(mutex_);
                // With a window of 3 and nextIndex_ at 5, frames 5, 6 and 7 may be drawn and frame
                // 8 waits.
                changed_.wait(lock, [&] {
                    return stopped_ || index < nextIndex_ + static_cast<qint64>(window_);
                });
                // The encoder lets go of a picture without a word: while every image is taken,
                // look again each millisecond.
                while (!stopped_ && (target = acquire()) == nullptr) {
                    changed_.wait_for(lock, kTargetRecheck);
                }
                if (stopped_) {
                    break;
                }
            }
            try {
                compositor.compose(*frame, target->image);
            } catch (...) {
                std::scoped_lock lock(mutex_);
                target->drawing = false;
                throw;
            }
            std::scoped_lock lock(mutex_);
            composed_.emplace(index, target->image);  // shares the picture: not drawn into again
            target->drawing = false;
            changed_.notify_all();
        }
    } catch (...) {
        std::scoped_lock lock(mutex_);
        if (!error_) {
            error_ = std::current_exception();
        }
        stopped_ = true;
    }
    std::scoped_lock lock(mutex_);
    --running_;
    changed_.notify_all();
}

QImage ExportComposeStage::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return composed_.count(nextIndex_) > 0 || error_ || stopped_ || running_ == 0;
    });
    // Looked up before error_, so pictures finished ahead of a failure are still handed on in
    // order.
    if (const auto it = composed_.find(nextIndex_); it != composed_.end()) {
        QImage picture = std::move(it->second);
        composed_.erase(it);
        ++nextIndex_;
        changed_.notify_all();
        return picture;
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
    return QImage();
}

}  // namespace quillorbit
