#pragma once

#include "model/Geometry.h"

#include <optional>

namespace quillorbit {

// The directional blur of the screen layer while a zoom moves (drawn with
// ImageFilters::motionBlur). Keeps no state.
class MotionBlurFilter {
  public:
    struct Config {
        float maxRadius = 0;          // largest blur radius, output pixels
        float velocityThreshold = 0;  // speed (output pixels per 1/60 s) at or below which
                                      // nothing is blurred
    };
    struct Blur {
        double radius = 0;  // min(maxRadius, 2 × speed)
        double angle = 0;   // atan2(vy, vx), radians, counter-clockwise in a y-up space
    };

    // The blur for `velocity`, or none when its speed √(vx² + vy²) is at most the threshold.
    static std::optional<Blur> blurFor(Point velocity, const Config& config);
};

}  // namespace quillorbit
