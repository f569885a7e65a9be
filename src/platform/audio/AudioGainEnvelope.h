#pragma once

#include <cstdint>
#include <vector>

namespace quillorbit {

// The gain of one audio track over its time: volume steps and linear ramps, evaluated per
// sample. A value type; any thread.
//
// Rule of evaluation (overlapping ramps included):
// - The events (steps and ramps) are ordered by their start time; events that start at the
//   same time keep the order in which they were added.
// - The gain at time t comes from the LAST event in that order that starts at or before t.
//   Before the first event the gain is the initial volume.
// - A step gives its volume. A ramp gives from + (to − from) × (t − start) ÷ duration inside
//   [start, start + duration) and `to` from its end on; a ramp of no length acts as a step to
//   `to`.
// - So an event that starts while an earlier ramp is still running takes over at its own
//   start, with its own value (a ramp starts from its own `from`, which may jump), and the
//   earlier ramp never comes back. Nothing is summed or multiplied.
// Volumes are limited to 0...1 (a non-finite volume counts as 0); events with a non-finite
// time or duration are ignored.
class AudioGainEnvelope {
  public:
    explicit AudioGainEnvelope(float initialVolume = 1.0f);

    void setVolume(float volume, double time);
    void setVolumeRamp(float fromVolume, float toVolume, double start, double duration);

    float valueAt(double time) const;
    // Gains of `count` consecutive samples at `sampleRate`, the first at frame `firstFrame`
    // (time firstFrame ÷ sampleRate).
    void fill(std::int64_t firstFrame, int sampleRate, float* gains, std::int64_t count) const;
    // True when the gain is 1 everywhere (no event changes it).
    bool isUnity() const;

  private:
    struct Event {
        double start = 0;
        double duration = 0;  // 0 for a step
        float from = 0;
        float to = 0;
    };
    float initial_;
    std::vector<Event> events_;  // sorted by start, stable

    static float valueOf(const Event& e, double time);
    void add(const Event& e);
};

}  // namespace quillorbit
