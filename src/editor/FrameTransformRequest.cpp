/*
 * Hands the request's values to a ZoomTransformer made for this one call, so concurrent calls
 * share no transformer.
 */
#include "editor/FrameTransformRequest.h"

#include "model/ExportProfile.h"
#include "processing/zoom/ZoomTransformer.h"

namespace quillorbit {

QList<FrameTransform> FrameTransformRequest::compute() const {
    return ZoomTransformer().generateTransforms(zoomSegments, sourceSize, kPreviewOutputSize,
                                                duration, fps, Orientation::landscape);
}

}  // namespace quillorbit
