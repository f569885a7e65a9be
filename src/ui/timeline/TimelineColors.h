#pragma once

#include <QColor>

namespace quillorbit {

// The named colours of the timeline's rows and blocks.
enum class TimelineColor {
    red,
    orange,
    blue,
    green,
    indigo,
    purple,
    teal,
    white,
    accent,
    secondary
};

class TimelineColors {
  public:
    TimelineColors() = delete;
    // The colour at `opacity` (0 to 1).
    static QColor color(TimelineColor name, double opacity = 1);
};

}  // namespace quillorbit
