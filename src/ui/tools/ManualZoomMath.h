#pragma once

#include "model/Geometry.h"

#include <QString>

namespace quillorbit {

struct RecordingProject;
struct ZoomSegment;

// A zoom rectangle as fractions of the source rectangle: its centre (0 at the source's minimum)
// and its size.
struct ZoomFractions {
    double centerX = 0.5;
    double centerY = 0.5;
    double width = 0.25;
    double height = 0.25;

    bool operator==(const ZoomFractions&) const = default;
};

// The manual zoom tool's arithmetic between source pixels and the fractions its rows show.
class ManualZoomMath {
  public:
    // The project's source rectangle when both sides are positive, else 1920 × 1080 at 0, 0.
    static Rect sourceRect(const RecordingProject& project);
    // The fractions of `zoomRect`: centres within 0...1, sizes within 0.1...1; each side divides
    // by the source side when above 1 pixel, else by 1.
    static ZoomFractions fractions(const Rect& zoomRect, const Rect& source);
    // The rectangle of a new zoom: each side at least 50 pixels, centred on the fractions,
    // neither limited to the source nor moved into it (the editor does that).
    static Rect newZoomRect(const ZoomFractions& f, const Rect& source);
    // The selected zoom's new focus: each side within 50 pixels and the source side, centred
    // on the fractions and then moved inside the source.
    static Rect focusRect(const ZoomFractions& f, const Rect& source);

    // "%.2f" and "%.2fs".
    static QString fractionText(double value);
    static QString secondsText(double value);
};

}  // namespace quillorbit
