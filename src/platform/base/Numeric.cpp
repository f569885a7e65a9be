/*
 * Limits seek times and widens floats through their shortest decimal text.
 */
#include "platform/base/Numeric.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace quillorbit {

double clampedSeekTime(double seconds, double end) {
    // NaN is handled first because min and max would pass it through. The lower limit is applied
    // last, so a negative `end` gives 0.
    return std::isnan(seconds) ? 0.0 : std::max(std::min(seconds, end), 0.0);
}

double floatToJsonDouble(float f) {
    if (!std::isfinite(f)) {
        return static_cast<double>(f);
    }
    char buffer[64];
    // to_chars writes no terminator, so one byte is held back for the one strtod needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, f);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

}  // namespace quillorbit
