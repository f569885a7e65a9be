/*
 * Resamples an envelope onto evenly spaced timeline instants. map() works out each bar's time,
 * lets a cut win over looping and looping over the silence past the audio's end, and hands the
 * remaining times to sample(), which interpolates between neighbouring raw values. Nothing is kept
 * between calls.
 */
#include "ui/timeline/WaveformTimelineMapper.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0;
}
}  // namespace

QList<float> WaveformTimelineMapper::map(const QList<float>& rawSamples, const Options& options) {
    const qsizetype n = std::clamp<qsizetype>(options.barCount, 1, kMaxBars);
    if (rawSamples.isEmpty() || !positiveFinite(options.timelineDuration) ||
        !positiveFinite(options.audioDuration)) {
        return {};
    }
    QList<float> bars;
    bars.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // The first bar sits at 0 and the last at the full duration, hence n - 1: 5 bars over 8 s
        // fall at 0, 2, 4, 6 and 8. A single bar takes time 0, which avoids dividing by zero.
        const double t = n >= 2 ? std::max(options.timelineDuration * static_cast<double>(i) /
                                               static_cast<double>(n - 1),
                                           0.0)
                                : 0.0;
        const bool cut =
            options.silencesCuts &&
            std::any_of(
                options.editActions.cbegin(), options.editActions.cend(), [t](const EditAction& a) {
                    // Half-open: a bar exactly at a cut's end is audible again.
                    return a.type == EditAction::EditType::cut && a.startTime <= t && t < a.endTime;
                });
        if (cut) {
            bars.append(0.0F);
        } else if (options.loops) {
            bars.append(
                sample(std::fmod(t, options.audioDuration), rawSamples, options.audioDuration));
        } else if (t > options.audioDuration) {
            bars.append(0.0F);
        } else {
            bars.append(sample(t, rawSamples, options.audioDuration));
        }
    }
    return bars;
}

float WaveformTimelineMapper::sample(double time, const QList<float>& rawSamples,
                                     double audioDuration) {
    const qsizetype n = rawSamples.size();
    if (n == 0) {
        return 0;
    }
    if (n == 1) {
        return rawSamples.first();
    }
    double ratio = time / std::max(audioDuration, 0.001);
    if (std::isnan(ratio)) {
        ratio = 1;
    }
    // With 5 values over 8 s, time 3 gives p = 0.375 × 4 = 1.5, halfway between values 1 and 2.
    const double p = std::clamp(ratio, 0.0, 1.0) * static_cast<double>(n - 1);
    const qsizetype k = std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(p)), 0, n - 1);
    const qsizetype next = std::min(k + 1, n - 1);
    const float a = rawSamples[k];
    const float b = rawSamples[next];
    return a + (b - a) * static_cast<float>(p - static_cast<double>(k));
}

}  // namespace quillorbit
