#pragma once

#include "model/CursorFrame.h"
#include "model/CursorRecording.h"
#include "model/EasingType.h"
#include "model/Geometry.h"
#include "model/ZoomKeyframe.h"
#include "model/ZoomSegment.h"

#include <QList>

#include <optional>

namespace quillorbit {

// Derives automatic zoom segments from the presses of a render-space cursor track: the output
// zooms in shortly before a press, holds, and zooms out; presses close in time and place share
// one zoom, which follows them through keyframes. Holds no state; any thread.
class AutoZoomCalculator {
  public:
    // The parameters; every caller passes these values, with `zoomLevel` from the style's
    // automatic zoom scale.
    struct Config {
        double clusterMaxDistance = 360;  // source pixels between consecutive presses
        double clusterMaxTimeGap = 1.35;  // seconds between consecutive presses
        bool clusteringEnabled = true;    // off: one segment per press, overlaps trimmed
        double focusPadding = 0.12;
        double zoomInDuration = 0.55;
        double holdDuration = 1.05;  // after the last press of a cluster
        double zoomOutDuration = 0.55;
        double clickDebounceInterval = 0.08;
        double mergeMaxGap = 0.65;          // segments this close (or overlapping) merge
        bool cursorTrackingEnabled = true;  // one keyframe per press
        double zoomLevel = 1.45;            // sets the minimum rectangle size
        EasingType easing = EasingType::easeInOut;
        double targetAspectRatio = 16.0 / 9.0;
    };

    // One accepted press.
    struct ActionAnchor {
        double timestamp = 0;  // seconds on the recording clock
        Point position;        // render space
        std::optional<CursorFrame::ClickType> clickType;
    };

    // The automatic segments of `recording` (render space) inside `sourceRect`, sorted by start
    // time; empty when there is no press.
    QList<ZoomSegment> calculateZoomSegments(const CursorRecording& recording,
                                             const Rect& sourceRect, const Config& config) const;

  private:
    static QList<ActionAnchor> debounce(const QList<CursorFrame>& clicks, double interval);
    static QList<QList<ActionAnchor>> cluster(const QList<ActionAnchor>& anchors,
                                              double maxDistance, double maxTimeGap);
    static Rect makeZoomRect(const QList<Point>& points, const Rect& sourceRect,
                             const Config& config);
    static QList<ZoomSegment> mergeContinuousSegments(QList<ZoomSegment> segments,
                                                      const Rect& sourceRect, double maxGap,
                                                      bool trackFocus);
    static QList<ZoomKeyframe> mergedTrackingKeyframes(const ZoomSegment& first,
                                                       const ZoomSegment& second);
    static QList<ZoomSegment> trimOverlappingSegments(QList<ZoomSegment> segments);
};

}  // namespace quillorbit
