#include "platform/audio/AudioChunkClock.h"

#include <cstdlib>

namespace quillorbit {

qint64 AudioChunkClock::timeBlock(qint64 frames, std::optional<qint64> recordedNs,
                                  qint64 arrivedNs) {
    qint64 start = anchorNs_ + framesSinceAnchor_ * 1'000'000'000 / rate_;
    if (!anchored_) {
        anchored_ = true;
        start = recordedNs.value_or(arrivedNs);
    } else if (recordedNs && std::llabs(*recordedNs - start) > kResyncNs) {
        start = *recordedNs;
    } else {
        framesSinceAnchor_ += frames;
        return start;
    }
    anchorNs_ = start;
    framesSinceAnchor_ = frames;
    return start;
}

}  // namespace quillorbit
