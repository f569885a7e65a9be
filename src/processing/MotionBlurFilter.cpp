/*
 * Turns a velocity into a blur radius and direction, and blurs an image with them when the effect
 * would be visible.
 */
#include "processing/MotionBlurFilter.h"

#include "platform/imaging/ImageFilters.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

std::optional<MotionBlurFilter::Blur> MotionBlurFilter::blurFor(Point velocity,
                                                                const Config& config) {
    const double speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // The negated comparison also refuses a NaN speed.
    if (!(speed > config.velocityThreshold)) {
        return std::nullopt;
    }
    // The radius is twice the speed up to the limit: speed 10 with limit 15 gives 15.
    return Blur{std::min(static_cast<double>(config.maxRadius), 2 * speed),
                std::atan2(velocity.y, velocity.x)};
}

const QImage& MotionBlurFilter::apply(const QImage& image, QImage& scratch, Point velocity,
                                      const Config& config) const {
    const auto blur = blurFor(velocity, config);
    // Here scratch stays untouched and the caller gets its own image back.
    if (!blur || blur->radius < 0.5) {
        return image;
    }
    ImageFilters::motionBlur(image, scratch, blur->radius, blur->angle);
    return scratch;
}

}  // namespace quillorbit
