#include "platform/audio/AudioChunkClock.h"

#include <algorithm>
#include <cstdlib>

namespace quillorbit {

qint64 AudioChunkClock::timeBlock(qint64 frames, std::optional<qint64> recordedNs,
                                  qint64 arrivedNs) {
    return place(frames, recordedNs, arrivedNs);
}

qint64 AudioChunkClock::timeHole(qint64 frames, std::optional<qint64> recordedNs,
                                 qint64 arrivedNs) {
    const qint64 start = place(frames, recordedNs, arrivedNs);
    moves_.holeFrames += frames;
    moves_.holeNs = moves_.holeFrames * 1'000'000'000 / rate_;
    return start;
}

void AudioChunkClock::serverDiscontinuity() {
    discontinuity_ = true;
}

qint64 AudioChunkClock::nextNs() const {
    return anchorNs_ + framesSinceAnchor_ * 1'000'000'000 / rate_;
}

qint64 AudioChunkClock::place(qint64 frames, std::optional<qint64> recordedNs, qint64 arrivedNs) {
    if (!anchored_) {
        anchored_ = true;
        discontinuity_ = false;
        anchorNs_ = recordedNs.value_or(arrivedNs);
        framesSinceAnchor_ = 0;
    } else if (recordedNs) {
        const qint64 counted = nextNs();
        if (discontinuity_) {
            discontinuity_ = false;
            moveTo(*recordedNs);
        } else if (driftStays(*recordedNs - counted, framesSinceAnchor_)) {
            std::vector<qint64>& run = driftRun_;
            const auto middle = run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2);
            std::nth_element(run.begin(), middle, run.end());
            moveTo(counted + *middle);
        }
    }
    const qint64 start = nextNs();
    framesSinceAnchor_ += frames;
    return start;
}

void AudioChunkClock::moveTo(qint64 startNs) {
    const qint64 by = startNs - nextNs();
    if (by > 0) {
        ++moves_.count;
        moves_.forwardNs += by;
    } else if (by < 0) {
        ++moves_.count;
        moves_.backNs -= by;
    }
    anchorNs_ = startNs;
    framesSinceAnchor_ = 0;
    driftRun_.clear();
}

bool AudioChunkClock::driftStays(qint64 differenceNs, qint64 atFrames) {
    if (std::llabs(differenceNs) <= kDriftBoundNs) {
        driftRun_.clear();
        return false;
    }
    if (!driftRun_.empty() && (driftRun_.front() > 0) != (differenceNs > 0)) {
        driftRun_.clear();
    }
    if (driftRun_.empty()) {
        driftRunStartFrames_ = atFrames;
    }
    driftRun_.push_back(differenceNs);
    const qint64 lastedNs = (atFrames - driftRunStartFrames_) * 1'000'000'000 / rate_;
    return lastedNs >= kDriftWindowNs &&
           driftRun_.size() >= static_cast<size_t>(kDriftMinEstimates);
}

}  // namespace quillorbit
