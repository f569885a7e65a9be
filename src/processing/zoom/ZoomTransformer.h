#pragma once

#include "model/ExportProfile.h"
#include "model/Geometry.h"
#include "model/ZoomSegment.h"
#include "processing/zoom/FrameTransform.h"

#include <QList>

#include <optional>
#include <span>
#include <vector>

namespace quillorbit {

// Turns a project's zoom segments into one FrameTransform per output frame. Keeps no state;
// every operation is pure and may run on any thread.
class ZoomTransformer {
  public:
    // One transform per frame i = 0 … ⌈fps × duration⌉ − 1 at time i / fps. A frame rate that
    // is not finite and positive counts as 60; a duration that is not finite and positive
    // gives an empty list; source sides below 1 count as 1. A portrait output is computed
    // with its shorter side as its width.
    QList<FrameTransform> generateTransforms(const QList<ZoomSegment>& zoomSegments,
                                             Size sourceSize, Size outputSize, double duration,
                                             double fps, Orientation orientation) const;

    // The segment covering `time` in a list sorted by start time: among overlapping segments
    // the one that starts latest (the later in the list among equal starts). `reach`, when
    // given, holds at each position the latest end among the segments up to it, so that the
    // search stops where no earlier segment reaches `time` (see reaches()).
    static std::optional<ZoomSegment> findSegment(double time, const QList<ZoomSegment>& sorted,
                                                  std::span<const double> reach = {});
    // The latest end among the first i + 1 segments of `sorted`, for each i.
    static std::vector<double> reaches(const QList<ZoomSegment>& sorted);

    // The segment's transition lengths, scaled down together to fit its length.
    struct TransitionDurations {
        double zoomIn = 0;
        double zoomOut = 0;
    };
    static TransitionDurations normalizedTransitionDurations(const ZoomSegment& segment);

    // The segment's zoom rectangle at `time` (keyframes of an automatic segment interpolated
    // with its easing).
    static Rect zoomRect(const ZoomSegment& segment, double time);

    // `r` moved inside `bounds`; sides larger than the bounds are cut to them. A rectangle or
    // bounds without positive area gives the bounds.
    static Rect clampRect(Rect r, const Rect& bounds);

    // `r` clamped to the source; one covering more than 72 % of the source area is replaced by
    // a rectangle of the source's aspect, at most 0.56 of each side, around the same centre.
    static Rect normalizeZoomRect(const Rect& r, const Rect& sourceBounds);

    // The aspect-fitted, centred transform of the whole source: (m, 0, 0, m, bx, by).
    static AffineTransform fitTransform(Size source, Size output);

    // The transform of `segment` at `time` (a time the segment covers).
    static FrameTransform calculateTransform(const ZoomSegment& segment, double time, Size source,
                                             Size output);
};

}  // namespace quillorbit
