#pragma once

// Measurements of decoded audio for tests: RMS over windows and the dominant frequency.
#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit::testing {

// One channel of interleaved samples.
inline std::vector<float> channelOf(const std::vector<float>& interleaved, int channels,
                                    int channel) {
    std::vector<float> out;
    out.reserve(interleaved.size() / static_cast<size_t>(channels));
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size();
         i += static_cast<size_t>(channels)) {
        out.push_back(interleaved[i]);
    }
    return out;
}

// RMS of samples [from, to) seconds of a mono signal at `rate` (0 for an empty range).
inline double rmsBetween(const std::vector<float>& mono, int rate, double from, double to) {
    const auto a = static_cast<size_t>(std::clamp(from * rate, 0.0, double(mono.size())));
    const auto b = static_cast<size_t>(std::clamp(to * rate, 0.0, double(mono.size())));
    if (b <= a) {
        return 0;
    }
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        sum += double(mono[i]) * mono[i];
    }
    return std::sqrt(sum / double(b - a));
}

// RMS of consecutive windows of `window` seconds.
inline std::vector<double> rmsWindows(const std::vector<float>& mono, int rate, double window) {
    std::vector<double> out;
    const double seconds = double(mono.size()) / rate;
    for (double t = 0; t + window <= seconds + 1e-9; t += window) {
        out.push_back(rmsBetween(mono, rate, t, t + window));
    }
    return out;
}

// The frequency (Hz, in steps of `step` between `low` and `high`) with the most energy in
// [from, to) seconds, by Goertzel's algorithm.
inline double dominantFrequency(const std::vector<float>& mono, int rate, double from, double to,
                                double low = 50, double high = 5000, double step = 5) {
    const auto a = static_cast<size_t>(std::clamp(from * rate, 0.0, double(mono.size())));
    const auto b = static_cast<size_t>(std::clamp(to * rate, 0.0, double(mono.size())));
    double best = 0;
    double bestPower = -1;
    for (double f = low; f <= high; f += step) {
        const double coeff = 2 * std::cos(2 * M_PI * f / rate);
        double s1 = 0;
        double s2 = 0;
        for (size_t i = a; i < b; ++i) {
            const double s0 = mono[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace quillorbit::testing
