/*
 * Keeps steps and ramps in one list sorted by start and evaluates the latest one begun. valueAt()
 * searches the list for a single time; fill() searches once for its first sample, then walks
 * forward.
 */
#include "platform/audio/AudioGainEnvelope.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
float clamp01(float v) {
    // The finite test comes first because std::clamp would let NaN through; it also makes
    // +infinity 0, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

AudioGainEnvelope::AudioGainEnvelope(float initialVolume) : initial_(clamp01(initialVolume)) {}

void AudioGainEnvelope::add(const Event& e) {
    // After every event that starts at or before this one: equal starts keep insertion order.
    const auto at = std::upper_bound(events_.begin(), events_.end(), e.start,
                                     [](double t, const Event& x) { return t < x.start; });
    events_.insert(at, e);
}

void AudioGainEnvelope::setVolume(float volume, double time) {
    if (!std::isfinite(time)) {
        return;
    }
    const float v = clamp01(volume);
    // A step is stored as a ramp of no length with equal ends, so evaluation needs no separate
    // kind.
    add(Event{time, 0, v, v});
}

void AudioGainEnvelope::setVolumeRamp(float fromVolume, float toVolume, double start,
                                      double duration) {
    if (!std::isfinite(start) || !std::isfinite(duration)) {
        return;
    }
    add(Event{start, std::max(duration, 0.0), clamp01(fromVolume), clamp01(toVolume)});
}

float AudioGainEnvelope::valueOf(const Event& e, double time) {
    // Returning here for a zero duration also keeps the division below from dividing by zero.
    if (e.duration <= 0 || time >= e.start + e.duration) {
        return e.to;
    }
    const double f = std::clamp((time - e.start) / e.duration, 0.0, 1.0);
    // A ramp from 0.2 to 1 over 4 s that starts at 10 gives 0.2 + 0.8 * 0.25 = 0.4 at 11.
    return static_cast<float>(e.from + (e.to - e.from) * f);
}

float AudioGainEnvelope::valueAt(double time) const {
    const auto after = std::upper_bound(events_.begin(), events_.end(), time,
                                        [](double t, const Event& x) { return t < x.start; });
    if (after == events_.begin()) {
        return initial_;
    }
    return valueOf(*(after - 1), time);
}

void AudioGainEnvelope::fill(std::int64_t firstFrame, int sampleRate, float* gains,
                             std::int64_t count) const {
    if (count <= 0) {
        return;
    }
    const double rate = sampleRate > 0 ? sampleRate : 1;
    const double t0 = static_cast<double>(firstFrame) / rate;
    auto next = std::upper_bound(events_.begin(), events_.end(), t0,
                                 [](double t, const Event& x) { return t < x.start; });
    const Event* current = next == events_.begin() ? nullptr : &*(next - 1);
    for (std::int64_t i = 0; i < count; ++i) {
        // Computed from the frame number, not by adding up a step, so consecutive blocks yield the
        // same gains as one long call.
        const double t = static_cast<double>(firstFrame + i) / rate;
        // A loop, since several events may start between two samples; the last of them wins.
        while (next != events_.end() && next->start <= t) {
            current = &*next;
            ++next;
        }
        gains[i] = current == nullptr ? initial_ : valueOf(*current, t);
    }
}

bool AudioGainEnvelope::isUnity() const {
    if (initial_ != 1.0f) {
        return false;
    }
    // May be false for a gain that is 1 throughout, such as a step to 0.5 replaced by one to 1 at
    // the same time. That only costs the caller a multiplication.
    return std::all_of(events_.begin(), events_.end(),
                       [](const Event& e) { return e.from == 1.0f && e.to == 1.0f; });
}

}  // namespace quillorbit
