#pragma once

#include "model/Geometry.h"

#include <QList>

namespace quillorbit {

// The zoom of one output frame: how the source picture (pixels, origin bottom left, y up) is
// mapped onto the output canvas (pixels, origin bottom left, y up).
struct FrameTransform {
    double timestamp = 0;           // the frame's time, i / fps seconds
    AffineTransform transform;      // source to output; always (k, 0, 0, k, tx, ty)
    Rect sourceRect;                // the part of the source shown, source pixels
    double scale = 1;               // output pixels per source pixel (the transform's a)
    bool isTransitioning = false;   // in a zoom-in or zoom-out transition
    double transitionProgress = 0;  // linear progress 0…1 of the transition; 0 when held

    bool operator==(const FrameTransform&) const = default;

    // The transform in force at `time` in a list ordered by timestamp: the last one at or
    // before `time`, or the first when `time` precedes them all (bisection). An empty list
    // gives the identity with scale 1.
    static FrameTransform at(const QList<FrameTransform>& list, double time);
};

}  // namespace quillorbit
