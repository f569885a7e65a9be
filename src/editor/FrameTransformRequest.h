#pragma once

#include "model/Geometry.h"
#include "model/ZoomSegment.h"
#include "processing/zoom/FrameTransform.h"

#include <QList>

namespace quillorbit {

// Everything the preview's per-frame zoom transforms are made from, taken as values so the
// transforms can be computed on any thread.
struct FrameTransformRequest {
    // The pixel size of preview frames and of their zoom transforms.
    static constexpr Size kPreviewOutputSize{1280, 720};

    QList<ZoomSegment> zoomSegments;
    Size sourceSize{1920, 1080};
    double duration = 0;  // seconds
    double fps = 24;      // the preview frame rate

    // One landscape transform per preview frame i at time i / fps, for i below
    // ceil(fps × duration). Pure.
    QList<FrameTransform> compute() const;
};

}  // namespace quillorbit
