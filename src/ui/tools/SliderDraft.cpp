/*
 * Holds the position of one slider gesture until the pointer lets go, so that a drag yields one
 * clamped value to store.
 */
#include "ui/tools/SliderDraft.h"

#include <cmath>

namespace quillorbit {

double SliderDraft::clamp(double v, double lower, double upper) {
    if (!std::isfinite(v)) {
        return lower;
    }
    // The upper bound is applied last, so crossed bounds give `upper`: clamp(3, 5, 4) takes 5,
    // then 4.
    const double m = v >= lower ? v : lower;
    return m < upper ? m : upper;
}

void SliderDraft::press(double bound) {
    pressed_ = true;
    if (!draft_) {
        draft_ = bound;
    }
}

std::optional<double> SliderDraft::change(double v, double lower, double upper) {
    const double clamped = clamp(v, lower, upper);
    if (pressed_) {
        draft_ = clamped;
        return std::nullopt;
    }
    draft_.reset();
    return clamped;
}

std::optional<double> SliderDraft::release(double lower, double upper) {
    pressed_ = false;
    std::optional<double> commit;
    if (draft_) {
        // The seed from press is unclamped, hence the clamp here.
        commit = clamp(*draft_, lower, upper);
    }
    draft_.reset();
    return commit;
}

}  // namespace quillorbit
