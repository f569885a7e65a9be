#pragma once

#include "model/CursorFrame.h"
#include "model/Geometry.h"
#include "model/ZoomSegment.h"

#include <QList>

#include <optional>

namespace quillorbit {

// The arithmetic of zoom editing: rectangles, times and transitions of new and edited zoom
// segments. Rectangles are source pixels with the origin (0, 0) of the source. Pure; any
// thread.
class ZoomEditRules {
  public:
    ZoomEditRules() = delete;

    // No side of a zoom rectangle is shorter than this.
    static constexpr double kMinimumZoomSide = 50;
    // A zoom added at a time centres on a cursor sample at most this far away in time.
    static constexpr double kCursorSearchSeconds = 1.25;
    // A new zoom shorter than this is refused: its transitions would have no room.
    static constexpr double kMinimumNewZoomLength = 0.2;

    // width w = max(min(W, requested), 50), likewise h; then the origin moved (not the size
    // shrunk) so the rectangle lies inside the source.
    static Rect clampedZoomRect(const Rect& requested, Size source);

    // A 16:9 rectangle around `centre` sized by the style's automatic zoom scale (at least 1.1)
    // and the focus padding, at least 180 wide (or 140 high when the source is too low), then
    // clamped.
    static Rect manualZoomRect(Point centre, Size source, double focusPadding,
                               double autoZoomScale);

    // The position of the sample closest in time to `time` (the first of equally close ones),
    // or none when there is no sample or the closest is more than `maximumDistance` away.
    static std::optional<Point> nearestCursorPosition(const QList<CursorFrame>& frames, double time,
                                                      double maximumDistance);

    // The zoom a click on the zoom row (or the command at the playhead) adds at `time`: from
    // 0.55 s before to 1.25 s after it, inside 0...duration, around `centre`. A new identifier,
    // source manual.
    static ZoomSegment zoomAt(double time, Point centre, Size source, double autoZoomScale,
                              double duration);

    // The zoom of the manual zoom tool: `length` seconds centred on `time`, inside
    // 0...duration, with transitions scaled to the length. A new identifier, source manual.
    static ZoomSegment manualZoom(double time, double length, const Rect& rect, Size source,
                                  double duration);

    // Whether a new zoom is long enough to be added (see kMinimumNewZoomLength).
    static bool isLongEnoughToAdd(const ZoomSegment& segment);

    // Every automatic segment becomes manual and loses its keyframes; manual ones stay.
    static void markAsUserEdited(QList<ZoomSegment>& segments);

    // Stable sort by start time.
    static void sortByStart(QList<ZoomSegment>& segments);
};

}  // namespace quillorbit
