/*
 * Picks a GIF's frame rate and turns a duration into whole frame delays.
 */
#include "export/GifFrameTiming.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

double GifFrameTiming::frameRate(int fps) {
    const double rate = std::max(fps, 1);
    for (double divisor : {1.0, 2.0}) {
        if (rate / divisor <= kMaxRate) {
            return rate / divisor;
        }
    }
    // For 120, both 120 and 60 exceed 50, so this gives 40.
    return rate / 3;
}

std::vector<int> GifFrameTiming::delays(double duration, double rate) {
    const double hundredths = std::isfinite(duration) && duration > 0 ? duration * 100 : 0;
    const auto total = static_cast<long long>(std::llround(hundredths));
    const double step = 100 / std::clamp(std::isfinite(rate) ? rate : kMaxRate, 1.0, kMaxRate);
    std::vector<int> out;
    long long start = 0;
    for (long long k = 1;; ++k) {
        // Rounding each start from zero keeps errors from adding up: 0.1 seconds at 30 gives
        // starts 0, 3, 7 and delays 3, 4, 3.
        const auto next = static_cast<long long>(std::llround(static_cast<double>(k) * step));
        if (next > total - kMinDelay) {
            out.push_back(static_cast<int>(std::max<long long>(total - start, kMinDelay)));
            return out;
        }
        out.push_back(static_cast<int>(next - start));
        start = next;
    }
}

}  // namespace quillorbit
