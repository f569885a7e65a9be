/*
 * Limits renders with one repeating timer: a request while it is idle renders at once and starts
 * it, later requests only overwrite the pending time, and each timeout renders that time or, with
 * none pending, stops the timer.
 */
#include "editor/PreviewFrameScheduler.h"

namespace quillorbit {

PreviewFrameScheduler::PreviewFrameScheduler(Render render, int intervalMilliseconds,
                                             QObject* parent, QuickRender quick)
    : QObject(parent), render_(std::move(render)), quick_(std::move(quick)) {
    throttle_.setInterval(std::max(intervalMilliseconds, 1));
    connect(&throttle_, &QTimer::timeout, this, &PreviewFrameScheduler::intervalEnded);
}

void PreviewFrameScheduler::request(double seconds) {
    if (throttle_.isActive()) {
        pending_ = seconds;
        return;
    }
    renderNow(seconds, true);
    // Started after the render, so the interval counts from the render's end.
    throttle_.start();
}

void PreviewFrameScheduler::intervalEnded() {
    if (!pending_) {
        throttle_.stop();
        return;
    }
    // The trailing render: the last request of the interval.
    const double seconds = *pending_;
    // Cleared before rendering, so a request made by a frameReady slot is kept for the next
    // timeout.
    pending_.reset();
    renderNow(seconds, false);
}

void PreviewFrameScheduler::renderNow(double seconds, bool quick) {
    ++renders_;
    bool exact = true;
    std::optional<QImage> frame;
    if (quick && quick_) {
        frame = quick_(seconds, exact);
    } else if (render_) {
        frame = render_(seconds);
    }
    if (!exact && !pending_) {
        pending_ = seconds;  // the exact frame follows when the interval ends
    }
    if (!frame) {
        return;
    }
    shownTime_ = seconds;
    shownFrame_ = std::move(*frame);
    emit frameReady(seconds, shownFrame_);
}

}  // namespace quillorbit
