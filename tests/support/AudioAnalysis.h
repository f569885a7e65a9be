#pragma once

// Measurements of decoded audio for tests: RMS over windows, silence within the sound and the
// dominant frequency.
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

// Milliseconds of silence within the sound of a mono signal at `rate`: runs of at least a
// millisecond of all but silent samples between its first sound and its last. A continuous tone
// has none; so has a signal without any sound.
inline double silentMsWithin(const std::vector<float>& mono, int rate) {
    constexpr float kQuiet = 1e-4f;
    const size_t millisecond = static_cast<size_t>(rate) / 1000;
    const auto quiet = [&mono](size_t i) { return std::abs(mono[i]) < kQuiet; };
    size_t first = 0;
    while (first < mono.size() && quiet(first)) {
        ++first;
    }
    size_t last = mono.size();
    while (last > first && quiet(last - 1)) {
        --last;
    }
    size_t silent = 0;
    size_t run = 0;
    for (size_t i = first; i < last; ++i) {
        if (quiet(i)) {
            ++run;
            continue;
        }
        silent += run >= millisecond ? run : 0;
        run = 0;
    }
    return static_cast<double>(silent) * 1000.0 / rate;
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
