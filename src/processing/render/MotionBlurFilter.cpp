/*
 * Turns a velocity into a blur radius and direction, or into nothing when the movement is too
 * slow.
 */
#include "processing/render/MotionBlurFilter.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

std::optional<MotionBlurFilter::Blur> MotionBlurFilter::blurFor(Point velocity,
                                                                const Config& config) {
    const double speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    if (!(speed > config.velocityThreshold)) {
        return std::nullopt;
    }
    // Velocity (3, 4) has speed 5 and gives radius 10, or maxRadius if that is smaller.
    return Blur{std::min(static_cast<double>(config.maxRadius), 2 * speed),
                std::atan2(velocity.y, velocity.x)};
}

}  // namespace quillorbit
