/*
 * Computes the rectangle, times and transitions of new zoom segments and tidies lists of existing
 * ones. `zoomAt` and `manualZoom` both clip their times to the recording and end in
 * `clampedZoomRect`, the first by way of `manualZoomRect`. Neither checks the length that is left
 * after clipping, so a caller needs `isLongEnoughToAdd` before it keeps the result.
 */
#include "editor/ZoomEditRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {

namespace {

constexpr double kAspect = 16.0 / 9.0;

}  // namespace

Rect ZoomEditRules::clampedZoomRect(const Rect& requested, Size source) {
    // The minimum is applied last and wins over the source size. The origin then moves: in a 1920
    // wide source, x 1800 with width 400 becomes x 1520. The outer max keeps the origin at 0 when
    // the rectangle is larger than the source.
    const double w = std::max(std::min(source.width, requested.width()), kMinimumZoomSide);
    const double h = std::max(std::min(source.height, requested.height()), kMinimumZoomSide);
    const double x = std::max(0.0, std::min(requested.x(), source.width - w));
    const double y = std::max(0.0, std::min(requested.y(), source.height - h));
    return {x, y, w, h};
}

Rect ZoomEditRules::manualZoomRect(Point centre, Size source, double focusPadding,
                                   double autoZoomScale) {
    // For a 1920 × 1080 source, scale 2 and padding 0.16, z is 2 and f is 1.32, which gives about
    // 727 × 409.
    const double z = std::max(autoZoomScale, 1.1);
    const double f = std::max(2 * focusPadding + 1, 1.0);
    double width = std::max(source.width / z / f, 180.0);
    double height = width / kAspect;
    // A wide, low source is sized from its height instead. With 1920 × 200 and the same settings,
    // 409 does not fit, 200 / 2.64 is below 140, and the result is about 249 × 140.
    if (source.height < height) {
        height = std::max(source.height / z / f, 140.0);
        width = height * kAspect;
    }
    // The origin is placed with the unclamped size; the clamp then moves the rectangle inside.
    return clampedZoomRect({centre.x - width / 2, centre.y - height / 2,
                            std::min(source.width, width), std::min(source.height, height)},
                           source);
}

std::optional<Point> ZoomEditRules::nearestCursorPosition(const QList<CursorFrame>& frames,
                                                          double time, double maximumDistance) {
    const CursorFrame* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const CursorFrame& frame : frames) {
        const double distance = std::abs(frame.timestamp - time);
        if (best == nullptr || distance < bestDistance) {
            best = &frame;
            bestDistance = distance;
        }
    }
    if (best == nullptr || bestDistance > maximumDistance) {
        return std::nullopt;
    }
    return best->position;
}

ZoomSegment ZoomEditRules::zoomAt(double time, Point centre, Size source, double autoZoomScale,
                                  double duration) {
    constexpr double kFocusPadding = 0.16;
    ZoomSegment segment;
    segment.id = QUuid::createUuid();
    // A time of 10 gives 9.45...11.25, and the two transitions leave 0.8 s between them. A time of
    // 0.2 starts at 0 and still ends at 1.45.
    segment.startTime = std::max(time - 0.55, 0.0);
    segment.endTime = std::min(time + 1.25, duration);
    segment.zoomRect = manualZoomRect(centre, source, kFocusPadding, autoZoomScale);
    segment.focusPadding = kFocusPadding;
    segment.zoomInDuration = 0.55;
    segment.zoomOutDuration = 0.45;
    segment.easingFunction = EasingType::easeInOut;
    segment.source = ZoomSource::manual;
    return segment;
}

ZoomSegment ZoomEditRules::manualZoom(double time, double length, const Rect& rect, Size source,
                                      double duration) {
    ZoomSegment segment;
    segment.id = QUuid::createUuid();
    segment.startTime = std::max(time - length / 2, 0.0);
    segment.endTime = std::min(time + length / 2, duration);
    segment.zoomRect = clampedZoomRect(rect, source);
    segment.focusPadding = 0.2;
    // Scaled from the requested length, not the clipped one: 1 s gives 0.28 in and 0.22 out, and
    // from about 2 s on both stay at their upper limits.
    segment.zoomInDuration = std::min(std::max(0.28 * length, 0.25), 0.55);
    segment.zoomOutDuration = std::min(std::max(0.22 * length, 0.2), 0.45);
    segment.easingFunction = EasingType::easeInOut;
    segment.source = ZoomSource::manual;
    return segment;
}

bool ZoomEditRules::isLongEnoughToAdd(const ZoomSegment& segment) {
    // A whisker of tolerance, so 5.1 − 4.9 (0.19999…) still counts as 0.2 s.
    const double length = segment.endTime - segment.startTime;
    // A segment whose end was clipped to before its start has a negative length and fails here
    // too.
    return std::isfinite(length) && length >= kMinimumNewZoomLength - 1e-9;
}

void ZoomEditRules::markAsUserEdited(QList<ZoomSegment>& segments) {
    for (ZoomSegment& segment : segments) {
        if (segment.source == ZoomSource::automatic) {
            segment.source = ZoomSource::manual;
            segment.keyframes.reset();
        }
    }
}

void ZoomEditRules::sortByStart(QList<ZoomSegment>& segments) {
    std::stable_sort(
        segments.begin(), segments.end(),
        [](const ZoomSegment& a, const ZoomSegment& b) { return a.startTime < b.startTime; });
}

}  // namespace quillorbit
