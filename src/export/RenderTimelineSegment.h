#pragma once

#include <cmath>

namespace quillorbit {

// One kept piece of the recording in the exported video: the source range
// [sourceStart, sourceEnd] plays from `outputStart` at `speed` (0.25...4). Seconds.
struct RenderTimelineSegment {
    double sourceStart = 0;
    double sourceEnd = 0;
    double outputStart = 0;
    double speed = 1;

    // Output seconds the piece lasts: its source length divided by its speed.
    double outputLength() const { return (sourceEnd - sourceStart) / speed; }
    double outputEnd() const { return outputStart + outputLength(); }
    // Whether it plays at a speed other than 1 (beyond rounding): its sound is then
    // stretched instead of copied.
    bool retimed() const { return std::abs(speed - 1) > 0.001; }

    bool operator==(const RenderTimelineSegment&) const = default;
};

}  // namespace quillorbit
