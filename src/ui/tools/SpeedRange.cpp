/*
 * Turns a selection, a playhead or a clip length into a speed range and decides whether it can be
 * applied; the comparisons are written so that a NaN fails them.
 */
#include "ui/tools/SpeedRange.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

double SpeedRange::clipDuration(double duration) {
    // Checked first because std::max(NaN, 0.0) returns the NaN.
    return std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
}

SpeedRange SpeedRange::fromSelection(std::optional<double> a, std::optional<double> b,
                                     double duration) {
    // Ends of 5 and 3 give 3...5; ends of 3 and 3.1 are too close and give the whole clip.
    if (a && b && std::abs(*b - *a) >= kMinimumSpan) {  // false for NaN too
        return {std::min(*a, *b), std::max(*a, *b)};
    }
    return wholeClip(duration);
}

SpeedRange SpeedRange::aroundPlayhead(double playhead, double duration) {
    const double d = clipDuration(duration);
    // In a 10 s clip a playhead at 0.4 gives 0...1.4 and one at 9.5 gives 8.5...10.
    return {playhead - 1 >= 0 ? playhead - 1 : 0, playhead + 1 < d ? playhead + 1 : d};
}

SpeedRange SpeedRange::wholeClip(double duration) {
    return {0, clipDuration(duration)};
}

double SpeedRange::lower() const {
    return std::min(startTime, endTime);
}

double SpeedRange::upper() const {
    return std::max(startTime, endTime);
}

bool SpeedRange::canApply(const SpeedRange& range, double multiplier) {
    // Written positively so that a value that is not a number disables it.
    return std::abs(range.endTime - range.startTime) >= kMinimumSpan &&
           std::abs(multiplier - 1) >= 0.001;
}

bool SpeedRange::isCurrent(double multiplier, double preset) {
    return std::abs(multiplier - preset) < 0.001;
}

QString SpeedRange::multiplierText(double multiplier) {
    return QString::asprintf("%.2fx", multiplier);
}

}  // namespace quillorbit
