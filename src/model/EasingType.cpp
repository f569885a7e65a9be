/*
 * Maps linear progress to eased progress with one closed formula per curve.
 */
#include "model/EasingType.h"

#include <cmath>
#include <numbers>

namespace quillorbit {

double apply(EasingType easing, double t) {
    switch (easing) {
        case EasingType::easeInOut:
            // A NaN fails the comparison and takes the second branch.
            return t < 0.5 ? 2 * t * t : (4 - 2 * t) * t - 1;
        case EasingType::easeIn:
            return t * t;
        case EasingType::easeOut:
            return (2 - t) * t;
        case EasingType::linear:
            return t;
        case EasingType::spring: {
            const double rest = 1 - t;
            // The cubed remainder flattens the end: at t = 0.5 this gives 1 - 0.707 * 0.125, about
            // 0.91.
            return 1 - std::cos(t * std::numbers::pi / 2) * rest * rest * rest;
        }
    }
    return t;
}

}  // namespace quillorbit
