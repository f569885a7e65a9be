/*
 * Measures a position against the track's end, with the tolerance on both sides, and turns the
 * difference into silence to add or frames to skip.
 */
#include "platform/media/AudioPlacement.h"

#include <algorithm>

namespace quillorbit {

AudioPlacement::Verdict AudioPlacement::place(std::optional<qint64> trackEnd, qint64 position,
                                              qint64 frames) {
    if (!trackEnd) {
        return Verdict{std::max<qint64>(0, position), 0};
    }
    if (position > *trackEnd + kTolerance) {
        return Verdict{position - *trackEnd, 0};
    }
    if (position < *trackEnd - kTolerance) {
        // With a track end of 10000, a position of 9000 and 1024 frames, 1000 are skipped. The cap
        // at `frames` drops a sound that lies wholly inside the track.
        return Verdict{0, std::min(std::max<qint64>(0, frames), *trackEnd - position)};
    }
    return Verdict{};
}

}  // namespace quillorbit
