#include "processing/cursor/CursorCoordinateMapper.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

bool hasPositiveSides(Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

// `v` clamped to lo...hi; a non-finite value gives 0.
double clampedOrZero(double v, double lo, double hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0;
}

bool nearlyEqual(double a, double b) {
    return std::abs(a - b) / std::max({a, b, 1.0}) < 0.03;
}

}  // namespace

CursorRecording CursorCoordinateMapper::toRenderSpace(const CursorRecording& recording,
                                                      Size sourceSize,
                                                      std::optional<quint32> displayID,
                                                      const DisplayBoundsProvider& displays) {
    std::optional<Size> pointSize;
    if (displayID) {
        if (const auto bounds = displays.displayBounds(*displayID);
            bounds && hasPositiveSides(bounds->size)) {
            pointSize = bounds->size;
        }
    }
    return toRenderSpace(recording, sourceSize, pointSize);
}

CursorRecording CursorCoordinateMapper::toRenderSpace(
    const CursorRecording& recording, Size sourceSize,
    std::optional<Size> displayPointSizeForPointCapture) {
    CursorRecording result = recording.sanitizedForUse();
    const Size s = hasPositiveSides(sourceSize) ? sourceSize : Size{1, 1};
    const Size r = effectiveRecordedSize(result, s, displayPointSizeForPointCapture);
    const double sx = s.width / r.width;
    const double sy = s.height / r.height;
    for (CursorFrame& frame : result.frames) {
        const double x = clampedOrZero(sx * frame.position.x, 0, s.width);
        const double down = clampedOrZero(sy * frame.position.y, 0, s.height);
        frame.position = {x, std::clamp(s.height - down, 0.0, s.height)};
        if (!std::isfinite(frame.timestamp) || frame.timestamp < 0) {
            frame.timestamp = 0;
        }
        if (frame.scrollDelta && !std::isfinite(*frame.scrollDelta)) {
            frame.scrollDelta.reset();
        }
    }
    const double rate = result.sampleRate;
    result.sampleRate = std::isfinite(rate) && rate > 0 ? std::clamp(rate, 1.0, 240.0) : 60.0;
    result.screenSize = s;
    return result;
}

Size CursorCoordinateMapper::effectiveRecordedSize(const CursorRecording& recording,
                                                   Size sourceSize,
                                                   std::optional<Size> displayPointSize) {
    const Size recorded =
        hasPositiveSides(recording.screenSize) ? recording.screenSize : Size{1, 1};
    if (!displayPointSize) {
        return recorded;
    }
    const Size p = *displayPointSize;
    if (!std::isfinite(p.width) || !std::isfinite(p.height) || p.width <= 1 || p.height <= 1) {
        return recorded;
    }
    const bool matchesSource = nearlyEqual(sourceSize.width, recorded.width) &&
                               nearlyEqual(sourceSize.height, recorded.height);
    const bool denserThanPoints =
        recorded.width / p.width > 1.05 || recorded.height / p.height > 1.05;
    if (!matchesSource || !denserThanPoints) {
        return recorded;
    }
    const bool allInsidePoints =
        std::all_of(recording.frames.cbegin(), recording.frames.cend(), [&](const CursorFrame& f) {
            const Point q = f.position;
            return std::isfinite(q.x) && std::isfinite(q.y) && q.x >= -2 && q.x <= p.width + 2 &&
                   q.y >= -2 && q.y <= p.height + 2;
        });
    return allInsidePoints ? p : recorded;
}

}  // namespace quillorbit
