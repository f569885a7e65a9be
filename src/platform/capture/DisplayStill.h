#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

namespace quillorbit {

// One still picture of a display's current contents, at the display's full size in pixels.
class DisplayStill {
  public:
    // Grabs `area` of the root window. Blocks for a few round trips, so call it off the main
    // thread. Throws CaptureBackendError when the X server cannot be reached or the area not
    // read.
    [[nodiscard]] static QImage grab(const QRect& area, const QByteArray& displayName = {});
};

}  // namespace quillorbit
