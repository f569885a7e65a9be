#pragma once

#include "export/ExportFrameQueue.h"

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quillorbit {

class ExportFrameCompositor;

// The composing stage of an export: one thread per compositor takes frames from the reading
// stage and composes them at once, several frames in flight; next() hands the pictures on in
// frame order. A compositor runs ahead of the frame handed on by at most `window` frames, so
// the pictures held here stay bounded.
//
// Pictures are drawn into images the encoder later holds by reference: an image is drawn into
// again only once nobody else holds it (QImage::isDetached()), so no picture is ever copied.
// There are at most `window` + 2 of them (those composed and not yet handed on, and two the
// consumer and its encoder may still hold): a compositor that finds them all taken waits.
//
// next() and stop() are for one consumer thread.
class ExportComposeStage {
  public:
    // Starts the threads. Frames arrive with indices 0, 1, 2, … in order; `size` is the
    // picture size. The compositors must outlive the stage.
    ExportComposeStage(ExportFrameQueue& input,
                       const std::vector<ExportFrameCompositor*>& compositors, QSize size,
                       size_t window);
    // Stops and joins the threads.
    ~ExportComposeStage();
    ExportComposeStage(const ExportComposeStage&) = delete;
    ExportComposeStage& operator=(const ExportComposeStage&) = delete;

    // The composed picture of the next frame, waiting for it. Rethrows the exception of a
    // compositor or of the reading stage; a null image when the frames ended before it.
    QImage next();

    // Closes the input and stops composing; waiting threads wake. Never throws.
    void stop();

  private:
    struct Target {
        QImage image;
        bool drawing = false;  // a compositor draws into it now
    };

    void run(ExportFrameCompositor& compositor);
    // A free image to draw into, made when there are fewer than maxTargets_; null when every
    // one is taken. mutex_ held.
    Target* acquire();
    // Images handed on that the consumer and its encoder may hold before letting go.
    static constexpr size_t kTargetsHandedOn = 2;

    ExportFrameQueue& input_;
    const QSize size_;
    const size_t window_;
    const size_t maxTargets_;
    std::mutex mutex_;
    std::condition_variable changed_;    // guarded by mutex_
    std::map<qint64, QImage> composed_;  // guarded by mutex_
    std::deque<Target> targets_;         // guarded by mutex_; a deque keeps references stable
    qint64 nextIndex_ = 0;               // guarded by mutex_: the next frame handed on
    size_t running_ = 0;                 // guarded by mutex_: threads still composing
    bool stopped_ = false;               // guarded by mutex_
    std::exception_ptr error_;           // guarded by mutex_
    std::vector<std::jthread> threads_;  // declared last: joined before the rest goes away
};

}  // namespace quillorbit
