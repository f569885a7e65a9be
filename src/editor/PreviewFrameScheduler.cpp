#include "editor/PreviewFrameScheduler.h"

namespace quillorbit {

PreviewFrameScheduler::PreviewFrameScheduler(Render render, int intervalMilliseconds,
                                             QObject* parent)
    : QObject(parent), render_(std::move(render)) {
    throttle_.setInterval(std::max(intervalMilliseconds, 1));
    connect(&throttle_, &QTimer::timeout, this, &PreviewFrameScheduler::intervalEnded);
}

void PreviewFrameScheduler::request(double seconds) {
    if (throttle_.isActive()) {
        pending_ = seconds;
        return;
    }
    renderNow(seconds);
    throttle_.start();
}

void PreviewFrameScheduler::intervalEnded() {
    if (!pending_) {
        throttle_.stop();
        return;
    }
    // The trailing render: the last request of the interval.
    const double seconds = *pending_;
    pending_.reset();
    renderNow(seconds);
}

void PreviewFrameScheduler::renderNow(double seconds) {
    ++renders_;
    std::optional<QImage> frame = render_ ? render_(seconds) : std::nullopt;
    if (!frame) {
        return;
    }
    shownTime_ = seconds;
    shownFrame_ = std::move(*frame);
    emit frameReady(seconds, shownFrame_);
}

}  // namespace quillorbit
