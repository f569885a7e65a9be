/*
 * Maps capture times to timeline times by subtracting the first sample's time and the pauses
 * measured so far. pause() and resume() only set marks; place() measures a pause when the next
 * sample arrives after the resume, so its length depends on sample times and not on when the calls
 * were made.
 */
#include "recording/SampleRetimer.h"

#include <algorithm>

namespace quillorbit {

SampleRetimer::SampleRetimer(int trackCount) : lastPlaced_(std::max(1, trackCount)) {}

std::optional<qint64> SampleRetimer::place(int track, qint64 timeNs, qint64 durationNs,
                                           bool mayStartTimeline) {
    if (track < 0 || track >= lastPlaced_.size()) {
        return std::nullopt;
    }
    const qint64 end = timeNs + std::max<qint64>(0, durationNs);
    if (paused_) {
        if (!pauseStart_) {
            pauseStart_ = timeNs;
        }
        return std::nullopt;
    }
    if (pauseStart_) {
        // Paused time before the timeline started is not on the timeline.
        if (firstTime_) {
            // With a last end at 100 and the next sample at 160, 60 is added; for a timeline begun
            // at 0 the sample lands at 160 - 0 - 60 = 100. A sample that began before the last end
            // adds nothing.
            accumulatedPause_ += std::max<qint64>(0, timeNs - *pauseStart_);
        }
        pauseStart_.reset();
    }
    if (!firstTime_) {
        if (!mayStartTimeline) {
            return std::nullopt;
        }
        firstTime_ = timeNs;
    }
    if (mayStartTimeline) {
        lastSampleEnd_ = std::max(end, lastSampleEnd_.value_or(end));
    }
    const qint64 placed = std::max<qint64>(0, timeNs - *firstTime_ - accumulatedPause_);
    std::optional<qint64>& previous = lastPlaced_[track];
    if (previous && placed <= *previous) {
        return std::nullopt;
    }
    previous = placed;
    return placed;
}

void SampleRetimer::pause() {
    if (paused_) {
        return;
    }
    paused_ = true;
    // A pause that follows a resume without any sample in between continues the pending one.
    if (!pauseStart_) {
        pauseStart_ = lastSampleEnd_;
    }
}

void SampleRetimer::resume() {
    paused_ = false;
}

}  // namespace quillorbit
