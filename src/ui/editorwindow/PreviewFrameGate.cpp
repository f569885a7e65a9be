#include "ui/editorwindow/PreviewFrameGate.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
constexpr qint64 kIntervalMs = 42;  // 1/24 s, rounded up

qint64 monotonicMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
}  // namespace

PreviewFrameGate::PreviewFrameGate(Render render, Clock clock, QObject* parent)
    : QObject(parent), render_(std::move(render)), clock_(std::move(clock)) {
    trailing_.setSingleShot(true);
    connect(&trailing_, &QTimer::timeout, this, &PreviewFrameGate::flush);
}

qint64 PreviewFrameGate::now() const {
    return clock_ ? clock_() : monotonicMs();
}

PreviewFrameGate::Decision PreviewFrameGate::request(double seconds, qint64 revision) {
    const bool sameRevision = revision == lastRevision_;
    if (hasImage_ && sameRevision && std::abs(seconds - lastRequestedTime_) <= kSameTime) {
        // The shown time again: a request for another time still waiting is now out of date;
        // the exact frame owed for this time still follows.
        if (pending_ && std::abs(*pending_ - seconds) > kSameTime) {
            pending_.reset();
            trailing_.stop();
        }
        return Decision::skipped;
    }
    const qint64 at = now();
    // A render that made no picture leaves hasImage_ false, so until the first picture arrives
    // each request tries again without waiting for the interval.
    if (hasImage_ && sameRevision && lastRenderWallTime_ &&
        at - *lastRenderWallTime_ < kIntervalMs) {
        scheduleTrailing(seconds, false);
        return Decision::deferred;
    }
    lastRequestedTime_ = seconds;
    lastRevision_ = revision;
    lastRenderWallTime_ = at;
    pending_.reset();
    trailing_.stop();
    render(seconds, false);
    return Decision::rendered;
}

void PreviewFrameGate::scheduleTrailing(double seconds, bool exact) {
    pending_ = seconds;
    pendingExact_ = exact;
    // The wait runs from the last render, not from this request, so a stream of requests can't
    // keep pushing it back: with a render at 1000 ms, requests at 1010 and 1030 start the timer
    // for 32 and 12 ms, both ending at 1042.
    const qint64 elapsed = lastRenderWallTime_ ? now() - *lastRenderWallTime_ : kIntervalMs;
    trailing_.start(static_cast<int>(std::clamp<qint64>(kIntervalMs - elapsed, 0, kIntervalMs)));
}

void PreviewFrameGate::flush() {
    trailing_.stop();
    if (!pending_) {
        return;
    }
    const double seconds = *pending_;
    const bool exact = pendingExact_;
    // Cleared before rendering, since render() books the exact frame only while nothing is
    // pending.
    pending_.reset();
    lastRequestedTime_ = seconds;
    lastRenderWallTime_ = now();
    render(seconds, exact);
}

void PreviewFrameGate::render(double seconds, bool exact) {
    if (!render_) {
        return;
    }
    ++renders_;
    const Outcome outcome = render_(seconds, exact);
    if (outcome == Outcome::none) {
        return;
    }
    hasImage_ = true;
    if (outcome == Outcome::standIn && !pending_) {
        scheduleTrailing(seconds, true);
    }
}

}  // namespace quillorbit
