/*
 * Derives tick times from the start time and a tick index, and moves that index forward when a
 * grab starts too late.
 */
#include "platform/capture/TickPacer.h"

#include <algorithm>

namespace quillorbit {

namespace {
constexpr qint64 kSecondNs = 1'000'000'000;
}

TickPacer::TickPacer(int framesPerSecond, qint64 startNs, qint64 maxLagNs)
    : fps_(std::max(1, framesPerSecond)),
      startNs_(startNs),
      durationNs_(kSecondNs / fps_),
      maxLagNs_(std::max(maxLagNs, 2 * durationNs_)),
      previousGrabNs_(startNs - durationNs_) {}

qint64 TickPacer::tickTime(qint64 tick) const {
    // Multiplying before dividing stops rounding from adding up: at 30 fps tick 30 falls exactly 1
    // s after the start, while 30 durations of 33,333,333 ns fall 10 ns short.
    return startNs_ + tick * kSecondNs / fps_;
}

qint64 TickPacer::wakeTime() const {
    return std::max(tickTime(tick_), previousGrabNs_ + durationNs_ / 2);
}

TickPacer::Grab TickPacer::grabbing(qint64 nowNs) {
    previousGrabNs_ = nowNs;
    Grab grab;
    // At 30 fps with a 100 ms limit, tick 3 (100 ms) grabbed at 250 ms lags by 150 ms: due is 7
    // and skipped is 4, for ticks 3 to 6.
    if (nowNs - tickTime(tick_) > maxLagNs_) {
        // The tick current at nowNs.
        const qint64 due = (nowNs - startNs_) * fps_ / kSecondNs;
        grab.skipped = due - tick_;
        tick_ = due;
    }
    grab.tick = tick_;
    grab.late = nowNs - tickTime(tick_) >= durationNs_;
    return grab;
}

}  // namespace quillorbit
