#pragma once

#include "model/CursorFrame.h"

#include <QList>

namespace quillorbit {

// Decides which cursor frames are button presses. Used for automatic zooms and for placing
// click sounds. Stateless; any thread.
class CursorClickClassifier {
  public:
    CursorClickClassifier() = delete;

    // The presses in time order: every "leftDown" or "rightDown" frame, and a frame without a
    // press or release type whose button is held while the previous frames left it released.
    // Frames with a non-finite time or position are ignored.
    static QList<CursorFrame> clickDownFrames(const QList<CursorFrame>& frames);

    // The press times, each kept only when it is at least `minimumInterval` seconds after the
    // last kept one (the first is always kept).
    static QList<double> debouncedClickTimes(const QList<CursorFrame>& frames,
                                             double minimumInterval);
};

}  // namespace quillorbit
