#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace quillorbit {

// Conversions of floating-point values to integers that never overflow: NaN becomes 0, values
// beyond the target's range become its minimum or maximum.
template <class Int>
Int saturatingCast(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    // Both limits convert to doubles exactly or round up to the next power of two, which is
    // itself out of range, so the comparisons below are exact.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    if (v <= lo) {
        return std::numeric_limits<Int>::min();
    }
    if (v >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(v);
}

// Rounds to the nearest integer (halves away from zero), saturating like saturatingCast.
template <class Int>
Int saturatingRound(double v) {
    return saturatingCast<Int>(std::isfinite(v) ? std::round(v) : v);
}

// A time for a seek: `seconds` limited to 0 through `end`; a time that is not a number gives 0.
double clampedSeekTime(double seconds, double end);

// The shortest decimal that reads back as the same 32-bit float, as a double: a float field
// holding 0.3 is written as 0.3, not 0.30000001192092896.
double floatToJsonDouble(float f);

}  // namespace quillorbit
