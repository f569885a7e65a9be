#pragma once

#include "model/CursorFrame.h"
#include "model/Geometry.h"
#include "model/StyleEnums.h"

#include <QList>

#include <vector>

namespace quillorbit {

// Resamples a render-space cursor track to one frame per output frame and smooths its path by
// the style's cursor movement style:
//
//   style     Chaikin passes   then Gaussian
//   rapid     0                none
//   quick     1                none
//   default   2                sigma 0.75 (3 taps)
//   slow      3                sigma 2    (7 taps)
//
// The Gaussian runs on the Chaikin result, before every 2^k-th point is picked back onto the
// resampled frames. Holds no state; any thread. Linear in the input plus the output length.
class CursorSmoother {
  public:
    // Frames at times 0, 1/targetFPS, ... up to the last input time, with smoothed positions
    // and the click state of the nearest press or release within about half a frame. Frames
    // with a non-finite time or position are dropped; a single frame is returned unchanged.
    QList<CursorFrame> smooth(const QList<CursorFrame>& frames, CursorMovementStyle style,
                              double targetFPS) const;
    // The same into `out`, whose storage is reused when no other list shares it: smoothing a
    // track again (another style) then touches no fresh memory.
    void smooth(const QList<CursorFrame>& frames, CursorMovementStyle style, double targetFPS,
                QList<CursorFrame>& out) const;

    // Gaussian smoothing over `sigma` samples with ceil(3 sigma) / 2 taps on each side; the ends
    // repeat the first and last points. Returns the input when that reaches no neighbour.
    static std::vector<Point> gaussianSmooth(const std::vector<Point>& points, double sigma);

  private:
    // Smooths `frames` (at least two, the last usable) into `out`; false when a frame is not
    // usable or out of time order, and then what `out` holds means nothing.
    static bool smoothInOrder(const QList<CursorFrame>& frames, CursorMovementStyle style,
                              double targetFPS, QList<CursorFrame>& out);
    // One pass of corner cutting from `points` into `out`: n points become 2n.
    static void chaikinCut(const std::vector<Point>& points, std::vector<Point>& out);
    // The normalised weights for `sigma`, or none when they would reach no neighbour.
    static std::vector<double> gaussianKernel(double sigma);
    static Point weightedPoint(const std::vector<Point>& points, qsizetype i,
                               const std::vector<double>& kernel);
};

}  // namespace quillorbit
